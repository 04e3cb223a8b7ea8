# Two commands do all the set-up on a fresh Debian machine:
#   make play   installs what is missing, builds and starts the game
#   make test   the same set-up, then every test

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

PACKAGES := cmake g++ make pkg-config libsdl2-dev libgtest-dev zlib1g-dev console-data
TEST_PACKAGES := xvfb xauth xdotool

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

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# ---- Proof: sanitizers, fuzzing, the soak run, benchmarks (make test runs the first three) ----
PROOF_PACKAGES := clang libclang-rt-14-dev time
FUZZ_SECONDS ?= 60
SOAK_HOURS ?= 1
FUZZERS := settings_record input_script font

.PHONY: proof-deps test-sanitize fuzz soak soak-long bench test-proof

test: test-proof

test-proof: test-sanitize fuzz soak

proof-deps:
	@sh tools/ensure-packages $(PACKAGES) $(TEST_PACKAGES) $(PROOF_PACKAGES)

test-sanitize: proof-deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS) -E WindowRun

fuzz: proof-deps
	@CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_FUZZ=ON \
	    -DVEX_SANITIZE=ON -DVEX_BUILD_SDL=OFF -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) $(addprefix --target fuzz_,$(FUZZERS))
	@pids=""; for t in $(FUZZERS); do mkdir -p build-fuzz/corpus/$$t; \
	  ( cd build-fuzz && ./fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	      corpus/$$t ../fuzz/corpus/$$t >fuzz_$$t.log 2>&1 \
	    && echo "fuzz $$t: no finding in $(FUZZ_SECONDS) s" \
	    || { echo "fuzz $$t: FINDING, see build-fuzz/fuzz_$$t.log"; exit 1; } ) & pids="$$pids $$!"; \
	done; status=0; for p in $$pids; do wait $$p || status=1; done; exit $$status

soak: deps
	@cmake -S . -B build-soak -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_CHECK_INVARIANTS=ON \
	    -DVEX_BUILD_SDL=OFF -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-soak -j $(JOBS) --target vex_soak
	./build-soak/tools/soak/vex_soak --hours $(SOAK_HOURS) --jobs 3

soak-long:
	@$(MAKE) soak SOAK_HOURS=12

# DOSBox is the yardstick for the window host's CPU use.
BENCH_PACKAGES := dosbox procps

bench: build proof-deps
	@sh tools/ensure-packages $(BENCH_PACKAGES)
	@bash tools/bench.sh $(BUILD)

# ---- Desktop: install into PREFIX, the README's screenshots ----
PREFIX ?= /usr/local
INSTALLED := bin/vexaron share/man/man6/vexaron.6 share/applications/vexaron.desktop \
	share/icons/hicolor/128x128/apps/vexaron.png

.PHONY: install uninstall screenshots

install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

uninstall:
	rm -f $(addprefix "$(PREFIX)"/,$(INSTALLED))

# A fixed VGA, Medium settings file, so the pictures never show the first-run menu.
screenshots: build
	@mkdir -p docs
	@printf 'VEXARON settings: high score, adapter, speed. 4.0%4s\n     0%10s 2m' '' '' >$(BUILD)/screenshots.dat
	cd docs && ../$(BUILD)/vexaron --headless --no-mouse --settings ../$(BUILD)/screenshots.dat \
	    --input ../tools/desktop/screenshots.txt
