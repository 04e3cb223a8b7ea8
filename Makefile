# Two commands do all the set-up on a fresh Debian machine:
#   make play   installs what is missing, builds and starts the game
#   make test   the same set-up, then every test

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

PACKAGES := cmake g++ make pkg-config libsdl2-dev libgtest-dev zlib1g-dev console-data
TEST_PACKAGES := xvfb xauth

.PHONY: all deps test-deps configure build play test clean

all: build

deps:
	@sh tools/ensure-packages $(PACKAGES)

test-deps:
	@sh tools/ensure-packages $(PACKAGES) $(TEST_PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/vexaron $(ARGS)

test: test-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
