# The two set-up commands of the README, and a few helpers for developers.
#   make run   install what is missing, build in Release, run Orvento
#   make test  install what is missing, build with sanitizers, run every test

JOBS ?= 2
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench

.PHONY: run test deps build-release build-test bench tsan fuzz soak format clean

deps:
	@scripts/install-deps.sh

build-release: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVENTO_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j$(JOBS)

run: build-release
	@scripts/run-simulated.sh $(RELEASE_DIR)

build-test: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVENTO_SANITIZE=ON >/dev/null
	@cmake --build $(TEST_DIR) -j$(JOBS)

test: build-test
	@cd $(TEST_DIR) && ctest --output-on-failure -j$(JOBS)
	@scripts/fuzz.sh 10

# orvento-cli against lmu-sim with faults, three seeds, under the sanitizer build (minutes).
soak: build-test
	@$(TEST_DIR)/tests/soak/orvento_soak --seeds 1,2,3 --rounds 200

# Every fuzz target for five minutes (clang only).
fuzz:
	@scripts/fuzz.sh 300

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVENTO_TESTS=OFF -DORVENTO_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j$(JOBS)
	@scripts/bench.sh $(BENCH_DIR)

# The threaded parts (link, handler, drivers) under ThreadSanitizer.
tsan: deps
	@cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVENTO_TSAN=ON >/dev/null
	@cmake --build build/tsan -j$(JOBS) --target orvento_link_tests
	@TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/link/orvento_link_tests

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
