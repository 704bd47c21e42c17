# Convenience wrapper around CMake. `make run` and `make test` first install whatever Debian
# packages are missing (scripts/packages.txt), so both work on a fresh machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
# Warnings are errors in every build made here (a plain cmake configure leaves them warnings).
WERROR     := -DSPARKBENCH_WERROR=ON
# Line tables only: backtraces and sanitizer reports keep their files and lines, and the compiler
# does about a quarter less work than for full debug information. `make build DEBUG_INFO=-g`
# gives a debugger the local variables too.
DEBUG_INFO ?= -g1
RELWITHDEBINFO_FLAGS := -O2 $(DEBUG_INFO) -DNDEBUG
# ccache, when installed, keeps compiled objects under ~/.cache/ccache; paths are hashed relative
# to the checkout, so two clones of the project share the cache.
CCACHE     := $(shell command -v ccache 2>/dev/null)
LAUNCHER   := $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE))
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# What ccache needs to serve files built with a precompiled header.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: all setup configure build run test sanitize-test fuzz fuzz-smoke release-build bench format \
  check-format deb deb-test assistant-dev clean

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPARKBENCH_PCH=ON \
	  -DSPARKBENCH_UNITY_TESTS=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(RELWITHDEBINFO_FLAGS)" \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(RELWITHDEBINFO_FLAGS)" $(WERROR) $(LAUNCHER) $(CMAKE_ARGS) \
	  >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# File by file, without precompiled headers or batches: besides the sanitizers' checks, this is
# the build that shows every test file compiles on its own, as a plain configure builds it.
sanitize-test: setup
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSPARKBENCH_SANITIZE=ON \
	  -DSPARKBENCH_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="$(DEBUG_INFO)" \
	  -DCMAKE_C_FLAGS_DEBUG="$(DEBUG_INFO)" $(WERROR) $(LAUNCHER) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSPARKBENCH_FUZZ=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(RELWITHDEBINFO_FLAGS)" \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(RELWITHDEBINFO_FLAGS)" $(WERROR) $(LAUNCHER) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-smoke: fuzz
	@bash scripts/fuzz-smoke.sh $(FUZZ_BUILD)

# The build a packager makes: a plain Release configure, warnings left as warnings.
release-build: setup
	@cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

format:
	@git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' | xargs -r clang-format -i

deb: setup
	@bash scripts/build-deb.sh

deb-test: deb
	@bash scripts/test-deb.sh

assistant-dev:
	@python3 tools/assistant_dev_service.py

check-format:
	@bash scripts/check-format.sh

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD)
