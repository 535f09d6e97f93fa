# Zorella-1: one command for each thing a developer or a user wants.
#   make run      install the build set, build the programs, start the window
#   make test     install the build and test sets, build, run every test
#   make bench    install the build and bench sets, build, run the benchmarks
#   make package  install the build set, build what the package holds in a
#                 folder of its own, make the Debian package there
# (the sets: scripts/install-deps.sh)

BUILD     ?= build
PACKAGE_BUILD ?= build-package
BUILD_TYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build test run bench package clean

all: build

# The programs and the tests (what `make test` runs).
build:
	@sh scripts/install-deps.sh build test
	@sh scripts/configure.sh $(BUILD) $(BUILD_TYPE) tests $(CMAKE_FLAGS)
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@sh scripts/test.sh $(BUILD)

# Only the two programs, in whatever build folder there is.
run:
	@sh scripts/install-deps.sh build
	@sh scripts/configure.sh $(BUILD) $(BUILD_TYPE) $(CMAKE_FLAGS)
	@cmake --build $(BUILD) -j $(JOBS) --target zorella zorella-gen
	@sh scripts/run.sh $(BUILD)

bench:
	@sh scripts/install-deps.sh build bench
	@sh scripts/configure.sh $(BUILD) $(BUILD_TYPE) bench $(CMAKE_FLAGS)
	@cmake --build $(BUILD) -j $(JOBS)
	@sh scripts/bench.sh $(BUILD)

# A tree without tests and benchmarks: it builds what the package holds.
package:
	@sh scripts/install-deps.sh build
	@cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DZORELLA_WITH_TESTS=OFF -DZORELLA_WITH_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(PACKAGE_BUILD) out
