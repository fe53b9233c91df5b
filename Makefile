# The two set-up commands of the README. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: run test lint ci-2core build deps bench fuzz package clean

deps:
	./scripts/install-deps.sh

# The program alone: its libraries, the type plug-ins and the resources, no tests or benchmarks.
build: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS) --target tamsel

run: build
	./build/dev/bin/tamsel

test: deps
	./scripts/test-phases.sh $(JOBS)

# clang-tidy and clazy over every source of src/ (scripts/lint.sh; `make test` lints the changed
# ones).
lint: deps
	./scripts/lint.sh $(JOBS)

# What CI does on a 2-core machine: `make test` with two jobs on two cores, from a clean clone of
# the committed tree (the working tree's changes are not in it), with its phase times at the end.
ci-2core: deps
	rm -rf build/ci-2core && git clone -q . build/ci-2core
	cd build/ci-2core && taskset -c 0,1 $(MAKE) test JOBS=2

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	./scripts/run-benchmarks.sh build/release

# The Debian package of the optimised program, in build/package.
package: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target tamsel
	cd build/release && cpack -G DEB -B ../package

clean:
	rm -rf build
