# Thin wrapper over the CMake presets. The README's two commands are `make run` and `make test`.
APP  ?= procdesk
ARGS ?=

.PHONY: deps run test bench realtime fuzz package build-release build-asan clean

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

bench: build-release
	@scripts/run-bench.sh build/release

# Every channel of a simulated card at once through kivoctl and the GStreamer elements: frames
# dropped and CPU per frame against a memcpy (REALTIME_SECONDS each scenario, default 60).
realtime: build-release
	@scripts/realtime.sh build/release $(REALTIME_SECONDS)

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
