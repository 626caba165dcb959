# The two set-up commands: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run run1 test check-build bench clean

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEPROM_TESTS=OFF
	cmake --build build -j $(JOBS)

run: build
	./build/bin/eprom4

run1: build
	./build/bin/eprom1

check-build:
	cmake -S . -B build-check -DCMAKE_BUILD_TYPE=Debug -DEPROM_SANITIZE=ON -DEPROM_TESTS=ON
	cmake --build build-check -j $(JOBS)

test: check-build
	ctest --test-dir build-check --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DEPROM_TESTS=OFF -DEPROM_BENCH=ON
	cmake --build build-bench -j $(JOBS)

clean:
	rm -rf build build-check build-fuzz build-bench
