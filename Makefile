# Zorella-1: one command for each thing a developer or a user wants.
#   make run    install what is missing, build, start the program
#   make test   install what is missing, build, run every test
#   make test-sanitize  the same, built with clang under AddressSanitizer and
#               UndefinedBehaviorSanitizer in a build folder of its own
#   make bench  install what is missing, build, run the benchmarks
#   make package  install what is missing, build, make the Debian package

BUILD     ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
SANITIZE  ?= address,undefined
SANITIZE_CXX ?= clang++
SANITIZE_BUILD ?= build-sanitize

.PHONY: all deps configure build test test-sanitize run bench package clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@sh scripts/test.sh $(BUILD)

# The fuzz targets run in the plain build already, under the same sanitizers.
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) -DZORELLA_SANITIZE=$(SANITIZE) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@sh scripts/test.sh $(SANITIZE_BUILD) -LE fuzz

run: build
	@sh scripts/run.sh $(BUILD)

bench: build
	@sh scripts/bench.sh $(BUILD)

package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) out
