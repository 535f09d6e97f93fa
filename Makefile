# Zorella-1: one command for each thing a developer or a user wants.
#   make run      install the build set, build the programs, start the window
#   make test     install the build and test sets, build, run every test
#   make test-sanitize  install all three sets, build everything with clang
#                 under AddressSanitizer and UndefinedBehaviorSanitizer in a
#                 folder of its own, run every test there
#   make bench    install the build and bench sets, build, run the benchmarks
#   make package  install the build set, build what the package holds in a
#                 folder of its own, make the Debian package there
# (the sets: scripts/install-deps.sh)

BUILD     ?= build
PACKAGE_BUILD ?= build-package
BUILD_TYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
SANITIZE  ?= address,undefined
SANITIZE_CXX ?= clang++
SANITIZE_BUILD ?= build-sanitize

.PHONY: all build test test-sanitize run bench package clean

all: build

# The programs and the tests (what `make test` runs).
build:
	@sh scripts/install-deps.sh build test
	@sh scripts/configure.sh $(BUILD) $(BUILD_TYPE) tests $(CMAKE_FLAGS)
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@sh scripts/test.sh $(BUILD)

# Every target, the benchmarks too, so that the other compiler builds the
# whole tree; the fuzz targets run in `make test` already, under the same
# sanitizers.
test-sanitize:
	@sh scripts/install-deps.sh build test bench
	@sh scripts/configure.sh $(SANITIZE_BUILD) RelWithDebInfo tests bench \
	  -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DZORELLA_SANITIZE=$(SANITIZE) $(CMAKE_FLAGS)
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@sh scripts/test.sh $(SANITIZE_BUILD) -LE fuzz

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
	rm -rf $(BUILD) $(PACKAGE_BUILD) $(SANITIZE_BUILD) out
