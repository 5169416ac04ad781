# Thin wrapper over the CMake presets. The README's two commands are `make run` and `make test`.
APP  ?= procdesk
ARGS ?=

.PHONY: deps run test soak bench fuzz package build-release build-asan clean

deps:
	@scripts/install-deps.sh

build-release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan

# Opens procdesk (or APP=bitflow) on simulated board 0; under Xvfb with a screenshot when there is no display.
run: build-release
	@scripts/run-app.sh build/release $(APP) $(ARGS)

# The whole suite (unit, integration, GUI) with AddressSanitizer and UndefinedBehaviorSanitizer.
test: build-asan
	ctest --preset asan

# kivod for a few minutes (SOAK_SECONDS, default 180) under 64 clients, faults and killed
# programs; outside `make test`.
SOAK_SECONDS ?= 180
soak: build-asan
	KIVO_TOOLS_DIR=build/asan/tools SOAK_SECONDS=$(SOAK_SECONDS) build/asan/tests/soak/kivod_soak

bench: build-release
	@scripts/run-bench.sh build/release

# The Debian package of the Release build: library, headers, programs, manual pages, service.
package: build-release
	cd build/release && cpack -G DEB
	@ls build/release/*.deb

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	@scripts/run-fuzz.sh build/fuzz 60

clean:
	rm -rf build
