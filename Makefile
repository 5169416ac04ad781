# Thin wrapper over the CMake presets. The README's two commands are `make run` and `make test`.
APP  ?= procdesk
ARGS ?=

.PHONY: deps run test soak bench realtime fuzz package build-release build-asan clean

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

# Every channel of a simulated card at once through kivoctl and the GStreamer elements: frames
# dropped and CPU per frame against a memcpy (REALTIME_SECONDS each scenario, default 60).
realtime: build-release
	@scripts/realtime.sh build/release $(REALTIME_SECONDS)

# The Debian packages (libkivo, libkivo-dev, kivo-tools, procdesk, bitflow, the GStreamer plugin)
# of a Release build configured for /usr, in build/package, compiled with Debian's hardening
# flags (dpkg-buildflags; CMake takes them when it first configures the tree).
package: deps
	eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
	  CFLAGS="$$CPPFLAGS $$CFLAGS" CXXFLAGS="$$CPPFLAGS $$CXXFLAGS" cmake --preset package >/dev/null
	cmake --build --preset package
	cd build/package && cpack -G DEB
	@ls build/package/*.deb

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	@scripts/run-fuzz.sh build/fuzz 60

clean:
	rm -rf build
