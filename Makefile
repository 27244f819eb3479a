# Moravin: `make run` sets up, starts the local cloud service (or reuses a running one)
# and the program pointed at it; `make run-second` starts a second device (its own
# HOME) against the same service; `make stop-service` stops it. `make test` sets up and runs
# every test on the plain build; `make check` also runs the unit tests again under
# ASan + UBSan (a second full build, so it is kept out of `make test` to hold a
# two-core CI run well inside its time).
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
BUILD_TYPE ?= Release
XRUN       := xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session --

.PHONY: all deps configure build run run-second stop-service test test-unit test-asan check bench clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	BUILD=$(BUILD) bash scripts/run-local

run-second: build
	BUILD=$(BUILD) bash scripts/run-local --second-device

stop-service:
	BUILD=$(BUILD) bash scripts/run-local --stop

test: build
	cd $(BUILD) && NO_AT_BRIDGE=1 GDK_BACKEND=x11 $(XRUN) ctest --output-on-failure -j $(JOBS) --timeout 600

check: test
	$(MAKE) test-asan

test-unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
	  -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" -DMORAVIN_SANITIZE=ON -DMORAVIN_UNIT_ONLY=ON

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -L unit --timeout 900

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benches
	@for b in $(BUILD)/benchmarks/*; do [ -x "$$b" ] && echo "== $$b" && "$$b" --benchmark_min_time=0.2 || true; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
