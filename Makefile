# Front door. `make check` builds everything with sanitizers and runs every test;
# `make demo` builds the demo database and starts vantaro on it; `make install` (PREFIX,
# DESTDIR) and `make deb` install or package the programs, man pages and demo sources; `make
# crash` runs the crash and load programs in full.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CHECK_DIR := build/check
RELEASE_DIR := build/release
FUZZ_DIR := build/fuzz
CRASH_DIR := build/crash
FUZZ_SECONDS ?= 20
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps check build demo install deb fuzz bench crash clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTARO_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

check: deps
	cmake -S . -B $(CHECK_DIR) -DCMAKE_BUILD_TYPE=Debug -DVANTARO_SANITIZE=ON
	cmake --build $(CHECK_DIR) -j $(JOBS)
	cd $(CHECK_DIR) && ctest --output-on-failure -j $(JOBS) -E '^e2e\.'
	@# The end-to-end tests drive a real terminal session, one at a time.
	cd $(CHECK_DIR) && ctest --output-on-failure -R '^e2e\.'

demo: build
	@scripts/make-demo $(RELEASE_DIR)

# The programs to PREFIX/bin, the man pages to PREFIX/share/man, the demo's sources to
# PREFIX/share/vantaro (for `vantdb demo DIR`), all under DESTDIR when it is set.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

# build/vantaro_VERSION_ARCH.deb with what `make install` puts under /usr.
deb: build
	scripts/make-deb $(RELEASE_DIR) build

fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTARO_FUZZ=ON -DVANTARO_TESTS=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

# The crash and load programs of tests/crash, built with sanitizers and run in full; CRASH_ARGS
# go to each (e.g. CRASH_ARGS="--seconds 120 --trials 40").
crash: deps
	cmake -S . -B $(CRASH_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTARO_SANITIZE=ON
	cmake --build $(CRASH_DIR) -j $(JOBS) --target crash_programs
	scripts/run-crash-tests $(CRASH_DIR) $(CRASH_ARGS)

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVANTARO_TESTS=OFF -DVANTARO_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	scripts/run-benchmarks build/bench

clean:
	rm -rf build
