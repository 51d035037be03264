# Two commands matter on a fresh machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: deps build build-asan test run install screenshots bench fuzz clean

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
# once; without them they skip, and each run ends with the list of skipped tests and why.
# Under CI (CI=true) a test that misses its media fails instead. The sanitised build does
# not generate the films (too slow under the sanitisers); it reads the release build's, so
# the editor's sessions run under ASan too.
TEST_MEDIA := $(CURDIR)/build/test-media
test: build build-asan
	@sh scripts/fetch-test-media.sh $(TEST_MEDIA) || echo "make test: the real test media could not be fetched; the tests that need them skip (and fail under CI)"
	ORVANE_TEST_MEDIA=$(TEST_MEDIA) ctest --preset release; status=$$?; sh scripts/report-skipped-tests.sh build/release; exit $$status
	ORVANE_TEST_MEDIA=$(TEST_MEDIA) ORVANE_RESOURCES_DIR=$(CURDIR)/build/release/resources ctest --preset asan; status=$$?; sh scripts/report-skipped-tests.sh build/asan; exit $$status

# Starts the desktop application from the build. It needs a display (X11 or Wayland);
# on a machine without one, `xvfb-run make run` gives it a virtual one.
run: build
	@./build/release/apps/orvane/orvane $(RUN_ARG)

# Programs, resources, desktop files and the icon into PREFIX (the user's ~/.local by
# default), with the desktop and MIME caches refreshed when their tools are installed.
PREFIX ?= $(HOME)/.local
install: build
	@cmake --install build/release --prefix "$(PREFIX)"

# The screens' pictures in docs/screenshots/, drawn on the offscreen platform.
screenshots: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target orvane-screenshots orvane_resources
	@sh scripts/fetch-test-media.sh $(TEST_MEDIA) || echo "make screenshots: the real test media could not be fetched; the pictures of photos and videos are skipped"
	@QT_QPA_PLATFORM=offscreen ORVANE_RESOURCES_DIR=$(CURDIR)/build/release/resources ORVANE_TEST_MEDIA=$(TEST_MEDIA) \
	  ./build/release/tests/ui/orvane-screenshots docs/screenshots

# Speed and memory targets; see bench/README.md for what each figure is held against.
# Every program runs; the run fails when any target is missed.
bench: build
	@sh scripts/fetch-test-media.sh build/test-media || echo "make bench: the real test media could not be fetched"
	@bash bench/run-all.sh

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
