# Two commands matter on a fresh machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: deps build build-asan test run bench clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

# Every test of the release build, then the unit tests again under ASan + UBSan.
test: build build-asan
	ctest --preset release
	ctest --preset asan

# Until the desktop application exists the most useful program is the command-line
# tool; `run` shows what it knows about the shipped catalogues and the user's edits.
run: build
	@echo "orvane: the desktop application is not built yet; running orvane-cli instead."
	@./build/release/apps/orvane-cli/orvane-cli tools
	@./build/release/apps/orvane-cli/orvane-cli edits list

# Speed and memory targets; see bench/README.md for what each figure is held against.
bench: build
	@./build/release/bench/orvane-bench --benchmark_min_time=0.2
	@./build/release/bench/orvane-image-bench
	@./build/release/bench/orvane-chain-memory

clean:
	rm -rf build
