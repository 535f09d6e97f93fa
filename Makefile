# Zorella-1: one command for each thing a developer or a user wants.
#   make run    install what is missing, build, start the program
#   make test   install what is missing, build, run every test
#   make bench  install what is missing, build, run the benchmarks
#   make package  install what is missing, build, make the Debian package

BUILD     ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench package clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@sh scripts/test.sh $(BUILD)

run: build
	@sh scripts/run.sh $(BUILD)

bench: build
	@sh scripts/bench.sh $(BUILD)

package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) out
