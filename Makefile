# SPDX-License-Identifier: GPL-3.0-or-later
# Two commands do all the set-up on a fresh Debian machine:
#   make play   installs what is missing, builds the game alone and starts it
#   make test   the same set-up, then builds the rest and runs every test

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

PACKAGES := cmake g++ make pkg-config libsdl2-dev libgtest-dev zlib1g-dev console-data
# The scores server's libraries; its tests start a PostgreSQL cluster of their own.
SCORES_PACKAGES := libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libicu-dev libssl-dev
DEB_PACKAGES := dpkg-dev lintian appstream desktop-file-utils
TEST_PACKAGES := xvfb xauth xdotool x11-apps pulseaudio $(DEB_PACKAGES) $(SCORES_PACKAGES) postgresql-15

.PHONY: all deps test-deps configure game build play test test-suite format-check format clean scores

# cmake --build runs make below this one: without this every step says which folder it is in.
MAKEFLAGS += --no-print-directory

all: build

deps:
	@sh tools/ensure-packages $(PACKAGES)

test-deps:
	@sh tools/ensure-packages $(PACKAGES) $(TEST_PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The program alone: what make play needs; the tests and tools come with make test.
game: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vexaron

# Everything: the program, the tests, the soak and bench tools, the manual page and icons.
build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: game
	./$(BUILD)/vexaron $(ARGS)

# The high-score server on 127.0.0.1:8081, its table in $(BUILD)/scores-data/scores.db.
SCORES_ARGS ?=
scores:
	@sh tools/ensure-packages $(PACKAGES) $(SCORES_PACKAGES)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vexaron vexaron-scores
	./$(BUILD)/scores/vexaron-scores --port 8081 --data $(BUILD)/scores-data \
	    --vexaron $(BUILD)/vexaron $(SCORES_ARGS)

# Everything make test runs, in one place: the suite, the format check, the sanitizer build,
# the fuzzers, the soak, the package checks and the page in Chromium.
test: test-suite format-check test-proof test-package test-web

test-suite: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# clang-format over every C++ source and test file; a file that is off fails with its diff.
format-check:
	@command -v clang-format >/dev/null || sh tools/ensure-packages clang-format
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror && echo "format: every file as .clang-format says"

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)

# The compatibility replays under tests/replays made again, for a change to the game's course
# that is meant (say why in NEWS.md): make test verifies every one, desktop and page.
.PHONY: replays
replays: build
	@bash tools/replays/make-corpus.sh $(BUILD)/vexaron tests/replays

# ---- Proof: sanitizers, fuzzing, the soak run, benchmarks (make test runs the first three) ----
PROOF_PACKAGES := clang libclang-rt-14-dev time
FUZZ_SECONDS ?= 60
SOAK_HOURS ?= 1
FUZZERS := settings_record input_script font replay_link scores_submission

.PHONY: proof-deps test-sanitize fuzz soak soak-long bench test-proof


test-proof: test-sanitize fuzz soak

proof-deps:
	@sh tools/ensure-packages $(PACKAGES) $(TEST_PACKAGES) $(PROOF_PACKAGES)

test-sanitize: proof-deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@# SDL's desktop libraries (D-Bus, X11, the sound server) keep blocks to the end: not ours.
	cd build-asan && LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitize/lsan.supp:print_suppressions=0 \
	    ctest --output-on-failure -j $(JOBS) -E WindowRun

# The submission handler's target verifies with the game of the main build.
fuzz: proof-deps game
	@CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_FUZZ=ON \
	    -DVEX_SANITIZE=ON -DVEX_BUILD_SDL=OFF -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) $(addprefix --target fuzz_,$(FUZZERS))
	@pids=""; for t in $(FUZZERS); do mkdir -p build-fuzz/corpus/$$t; \
	  ( cd build-fuzz && VEXARON=$(CURDIR)/$(BUILD)/vexaron ./tests/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	      corpus/$$t ../tests/fuzz/corpus/$$t >fuzz_$$t.log 2>&1 \
	    && echo "fuzz $$t: no finding in $(FUZZ_SECONDS) s" \
	    || { echo "fuzz $$t: FINDING, see build-fuzz/fuzz_$$t.log"; exit 1; } ) & pids="$$pids $$!"; \
	done; status=0; for p in $$pids; do wait $$p || status=1; done; exit $$status

soak: deps
	@cmake -S . -B build-soak -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_CHECK_INVARIANTS=ON \
	    -DVEX_BUILD_SDL=OFF -DBUILD_TESTING=OFF >/dev/null
	@# The program too: a build without SDL must keep building (headless only, no --watch).
	@cmake --build build-soak -j $(JOBS) --target vex_soak vexaron
	./build-soak/tools/soak/vex_soak --hours $(SOAK_HOURS) --jobs 3

soak-long:
	@$(MAKE) soak SOAK_HOURS=12

# DOSBox is the yardstick for the window host's CPU use and its input to picture, measured
# with XTest and X Damage; input to sound goes through a PulseAudio server of the bench's own.
BENCH_PACKAGES := dosbox procps xdotool libxtst-dev libxdamage-dev pulseaudio libpulse-dev

bench: build proof-deps
	@sh tools/ensure-packages $(BENCH_PACKAGES)
	@cmake -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target first_frame input_to_picture input_to_sound link_bench
	@bash tools/bench.sh $(BUILD)

# ---- Desktop: install into PREFIX, the README's screenshots ----
PREFIX ?= /usr/local
ICON_SIZES := 16 22 24 32 48 64 128 256
INSTALLED := bin/vexaron lib/vexaron/vexaron-window.so lib/vexaron/vexaron-scores-client.so \
	share/man/man6/vexaron.6 share/applications/vexaron.desktop \
	share/metainfo/org.vexaron.vexaron.metainfo.xml \
	$(foreach s,$(ICON_SIZES),share/icons/hicolor/$(s)x$(s)/apps/vexaron.png)

.PHONY: install uninstall screenshots

install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

uninstall:
	rm -f $(addprefix "$(PREFIX)"/,$(INSTALLED))

# A fixed VGA, Medium settings file, so the pictures never show the first-run menu.
screenshots: game
	@mkdir -p docs
	@printf 'VEXARON settings: high score, adapter, speed. 4.0%4s\n     0%10s 2m' '' '' >$(BUILD)/screenshots.dat
	cd docs && ../$(BUILD)/vexaron --headless --no-mouse --settings ../$(BUILD)/screenshots.dat \
	    --input ../tools/desktop/screenshots.txt

# ---- The Debian package: make deb; make test checks it with lintian and the validators ----
DEB_BUILD := build-deb
VERSION := $(shell grep '^project' CMakeLists.txt | grep -o 'VERSION [0-9.]*' | cut -d' ' -f2)
DEB := vexaron_$(VERSION)_$(shell dpkg --print-architecture 2>/dev/null).deb

.PHONY: deb deb-deps test-package

deb-deps:
	@sh tools/ensure-packages $(PACKAGES) $(DEB_PACKAGES) $(SCORES_PACKAGES)

# The time every file in the package carries: the last commit's, so that two builds of one
# commit are the same bytes.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)

# Built as Debian builds its packages: its hardening flags (and its map of the source folder to
# ".", so no build path stays in the binary), no build type of our own, and the program in
# /usr/games as its policy has games.
deb: deb-deps
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH); \
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
	    -DCMAKE_INSTALL_BINDIR=games \
	    -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	    -DCMAKE_MODULE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS) --target vexaron vexaron-scores vexaron_desktop_files \
	    vexaron_make_release_notes
	@SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) bash tools/deb/make-deb.sh $(DEB_BUILD) .


# Each check runs when its tool is there (the test set-up installs them all).
test-package: deb
	@if command -v desktop-file-validate >/dev/null; then \
	    desktop-file-validate data/vexaron.desktop && echo "desktop entry: valid"; \
	else echo "desktop entry: not checked, no desktop-file-validate"; fi
	@if command -v appstreamcli >/dev/null; then \
	    appstreamcli validate --no-net $(DEB_BUILD)/org.vexaron.vexaron.metainfo.xml; \
	else echo "metainfo: not checked, no appstreamcli"; fi
	@if command -v lintian >/dev/null; then \
	    lintian --fail-on error,warning --info $(DEB) && echo "lintian: no error, no warning"; \
	else echo "package: not checked, no lintian"; fi
	@bash tools/deb/check-reproducible.sh $(DEB) $(JOBS)


# ---- The web page: build-web/site is the whole site; the browser tests drive Debian's Chromium ----
WEB_BUILD ?= build-web
WEB_PORT ?= 8080
WEB_PACKAGES := emscripten terser nodejs gzip console-data cmake make
# The machine's own npm (one that came with Node.js) will do; Debian's is only a fallback.
WEB_TEST_PACKAGES := chromium $(if $(shell command -v npm),,npm)
# Debian's emscripten finds its JavaScript tools through Debian's node modules.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs

.PHONY: web web-deps web-play web-node-modules web-test-deps test-web

web-deps:
	@sh tools/ensure-packages $(WEB_PACKAGES)

web: web-deps
	@$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
	@$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-play: web web-node-modules
	node tools/web/serve.mjs $(WEB_BUILD)/site $(WEB_PORT)

# The server's and the tests' npm packages, exactly as package-lock.json has them; again
# whenever the lock changes (npm ci keeps its own copy of it in node_modules).
web-node-modules: node_modules/.package-lock.json
node_modules/.package-lock.json: package-lock.json
	@sh tools/ensure-packages $(if $(shell command -v npm),,npm)
	@npm ci --no-audit --no-fund

web-test-deps: web-node-modules
	@sh tools/ensure-packages $(WEB_PACKAGES) $(WEB_TEST_PACKAGES)


bench: web web-test-deps

test-web: web-test-deps web build
	WEB_SITE=$(WEB_BUILD)/site VEXARON=$(BUILD)/vexaron node --test tests/hosts/web/page/
