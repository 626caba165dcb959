# The two set-up commands: `make run` and `make test`. JOBS compile jobs at once (one for each
# core); a test file takes up to about 450 MB to compile, so `make JOBS=1 test` on a small PC.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all packages test-packages build run run1 test check-build test-i386 bench clean install \
        package

all: build

# The Debian packages that building and running need, installed when missing (silent
# otherwise); test-packages adds what the tests and the Debian package need, in the same apt run.
SETUP = tools/setup
packages:
	@$(SETUP)/install-packages $(SETUP)/packages

test-packages:
	@$(SETUP)/install-packages $(SETUP)/packages $(SETUP)/packages-test

build: packages
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEPROM_TESTS=OFF
	cmake --build build -j $(JOBS)

run: build
	./build/bin/eprom4

run1: build
	./build/bin/eprom1

check-build: test-packages
	cmake -S . -B build-check -DCMAKE_BUILD_TYPE=Debug -DEPROM_SANITIZE=ON -DEPROM_TESTS=ON
	cmake --build build-check -j $(JOBS)

test: check-build
	cd build-check && ctest --output-on-failure -j $(JOBS)

# The tests built and run as 32-bit x86 programs on a 64-bit x86 Debian machine (gcc -m32 and
# the i386 libraries), as CI runs them: the PCs that still have ISA slots are mostly such. The
# Debian package test stays with `make test` (a package is made on the machine it is for).
test-i386:
	@$(SETUP)/install-packages $(SETUP)/packages $(SETUP)/packages-test $(SETUP)/packages-i386
	cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake -DCMAKE_BUILD_TYPE=Debug \
	    -DEPROM_SANITIZE=ON -DEPROM_TESTS=ON
	cmake --build build-i386 -j $(JOBS)
	cd build-i386 && ctest --output-on-failure -j $(JOBS) --label-exclude native-package

bench: packages
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DEPROM_TESTS=OFF -DEPROM_BENCH=ON
	cmake --build build-bench -j $(JOBS)

clean:
	rm -rf build build-check build-i386 build-fuzz build-bench

# Programs and manual pages under $(DESTDIR)$(PREFIX); the Debian package into build/.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

package: test-packages build
	cd build && cpack -G DEB

# Fuzz the record readers and writers and the splitter with libFuzzer (clang), each for FUZZ_SECONDS.
# New inputs go to build-fuzz/corpus/; the seeds in fuzz/corpus/ stay as they are.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = intel_hex motorola_s records split4
.PHONY: fuzz
fuzz:
	cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))
	@for target in $(FUZZ_TARGETS); do \
	    echo "== fuzz_$$target: $(FUZZ_SECONDS) s"; \
	    mkdir -p build-fuzz/corpus/$$target build-fuzz/artifacts || exit 1; \
	    ./build-fuzz/bin/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	        -max_len=8192 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ \
	        build-fuzz/corpus/$$target fuzz/corpus/$$target || exit 1; \
	done
