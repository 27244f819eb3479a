# Moravin: `make run` sets up, builds the program and the service (no tests), starts the
# local cloud service (or reuses a running one) and the program pointed at it; `make
# run-second` starts a second device (its own HOME) against the same service; `make
# stop-service` stops it. `make test` sets up and runs every test on the plain build;
# `make check` also runs the unit tests again under ASan + UBSan (a second full build, so
# it is kept out of `make test` to hold a two-core CI run well inside its time).
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
# Most of a UI or end-to-end test's time is spent waiting for the program it drives,
# so two more tests than cores keep a small machine busy without starving them.
TEST_JOBS  ?= $(shell echo $$(( $(JOBS) + 2 )))
CMAKE_GEN  := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
BUILD_TYPE ?= Release
# clang++ builds the program and its tests with about half the CPU g++ 12 needs
# (scripts/install-deps installs it); CC=... CXX=... on the command line or in the
# environment choose others. Read when the build folder is first configured, after deps.
# The sanitizer build uses the same choice (scripts/install-deps installs clang's
# sanitizer runtime), so `make check` tests what `make test` built.
CLANG_CXX   = $(shell command -v clang++ 2>/dev/null)
COMPILERS   = $(if $(filter default,$(origin CXX)),$(if $(CLANG_CXX),-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++),\
  -DCMAKE_C_COMPILER=$(CC) -DCMAKE_CXX_COMPILER=$(CXX))

.PHONY: all deps configure build runtime benches run run-second stop-service test test-unit test-asan check bench clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(COMPILERS)

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every benchmark compiles with the tests, so none stops building unnoticed; only
# `make bench` runs them.
benches: build
	cmake --build $(BUILD) -j $(JOBS) --target benches

# Only the program, what it loads and the service: a first run waits for no test program.
runtime: configure
	cmake --build $(BUILD) -j $(JOBS) --target moravin_runtime

run: runtime
	BUILD=$(BUILD) bash scripts/run-local

run-second: runtime
	BUILD=$(BUILD) bash scripts/run-local --second-device

stop-service:
	BUILD=$(BUILD) bash scripts/run-local --stop

# ctest starts each test program on a display and a session bus of its own
# (tests/support/run_isolated.sh), so the programs run in parallel without sharing focus.
test: build benches
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) --timeout 600

check: test
	$(MAKE) test-asan

test-unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
	  -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" -DMORAVIN_SANITIZE=ON -DMORAVIN_UNIT_ONLY=ON $(COMPILERS)

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -L unit --timeout 900

bench: benches
	@failed=""; for b in $(BUILD)/benchmarks/*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; \
	  bash tests/support/run_isolated.sh "$$b" --benchmark_min_time=0.2 || failed="$$failed $${b##*/}"; \
	done; [ -z "$$failed" ] || { echo "benchmarks failed:$$failed"; exit 1; }

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
