# Two commands matter on a fresh machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: deps build build-asan test run bench fuzz clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

# Every test of the release build, then the unit tests again under ASan + UBSan. Tests
# that need real photos and videos read them from build/test-media, fetched (and checked)
# once; without a network they skip.
TEST_MEDIA := $(CURDIR)/build/test-media
test: build build-asan
	@sh scripts/fetch-test-media.sh $(TEST_MEDIA) || echo "make test: real test media not fetched; the tests that need them skip"
	ORVANE_TEST_MEDIA=$(TEST_MEDIA) ctest --preset release
	ORVANE_TEST_MEDIA=$(TEST_MEDIA) ctest --preset asan

# Until the desktop application exists the most useful program is the command-line
# tool; `run` shows the films and renders a test picture with a film look into
# build/demo/ (RUN_PHOTO=path renders your own photo instead).
RUN_PHOTO ?=
run: build
	@echo "orvane: the desktop application is not built yet; running orvane-cli instead."
	@./build/release/apps/orvane-cli/orvane-cli films
	@mkdir -p build/demo
	@if [ -z "$(RUN_PHOTO)" ]; then ffmpeg -v error -y -f lavfi -i testsrc2=size=3000x2000:rate=1 -frames:v 1 -q:v 2 build/demo/test-picture.jpg; fi
	@./build/release/apps/orvane-cli/orvane-cli render "$(or $(RUN_PHOTO),build/demo/test-picture.jpg)" build/demo/kiteday.jpg \
		--film "Kiteday 100" --set GRAIN=40 --set FADE=30 --set VIGNETTE=40 --date-stamp
	@./build/release/apps/orvane-cli/orvane-cli render "$(or $(RUN_PHOTO),build/demo/test-picture.jpg)" build/demo/foundry.jpg \
		--film "Foundry 400" --set GRAIN=60 --set CONTRAST=30
	@echo "orvane: the looks are in build/demo/."

# Speed and memory targets; see bench/README.md for what each figure is held against.
bench: build
	@sh scripts/fetch-test-media.sh build/test-media || echo "make bench: the real test media could not be fetched"
	@./build/release/bench/orvane-bench --benchmark_min_time=0.2
	@./build/release/bench/orvane-image-bench
	@./build/release/bench/orvane-chain-memory
	@./build/release/bench/orvane-jpeg-bench
	@./build/release/bench/orvane-video-bench
	@./build/release/bench/orvane-library-bench
	@./build/release/bench/orvane-film-bench
	@./build/release/bench/orvane-stages-bench
	@./build/release/bench/orvane-chain-bench
	@bash bench/compare-tools.sh || true
	@bash bench/compare-video.sh || true
	@sh bench/compare-raw.sh || true

# libFuzzer over the image readers for FUZZ_SECONDS (not part of `make test`). Crashing
# inputs land in build/fuzz/crashes; each one found becomes a case of the image tests.
FUZZ_SECONDS ?= 300
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@mkdir -p build/fuzz/corpus build/fuzz/crashes
	@cp -n tests/fuzz/corpus/* build/fuzz/corpus/ 2>/dev/null || true
	./build/fuzz/tests/fuzz/image_reader_fuzzer build/fuzz/corpus -max_total_time=$(FUZZ_SECONDS) \
	  -max_len=65536 -rss_limit_mb=4096 -artifact_prefix=build/fuzz/crashes/

clean:
	rm -rf build
