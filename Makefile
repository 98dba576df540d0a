# make play   builds a release binary (installing missing packages) and starts it;
#             make play ARGS="bob -s" passes arguments.
# make test   builds with the tests and runs every test through ctest.
# make bench  runs the benchmarks and prints their figures.

BUILD_DIR  ?= build
TEST_DIR   ?= build-test
ARGS       ?=

GAME_PACKAGES = g++ cmake ninja-build pkg-config libncurses-dev libasound2-dev
TEST_PACKAGES = $(GAME_PACKAGES) python3 libgtest-dev libvterm-dev faketime libfaketime \
                libbenchmark-dev ncurses-term ncurses-bin

.PHONY: play build test bench clean game-packages test-packages

game-packages:
	@sh tools/ensure-packages.sh $(GAME_PACKAGES)

test-packages:
	@sh tools/ensure-packages.sh $(TEST_PACKAGES)

build: game-packages
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD_DIR)

play: build
	@./$(BUILD_DIR)/velox $(ARGS)

test: test-packages
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOX_TESTS=ON >/dev/null
	@cmake --build $(TEST_DIR)
	@cd $(TEST_DIR) && ctest --output-on-failure -j4

bench: test-packages
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOX_TESTS=ON >/dev/null
	@cmake --build $(TEST_DIR)
	@sh bench/run-all.sh $(TEST_DIR)

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR)

# make fuzz   builds the fuzz targets of tests/fuzz with clang's libFuzzer and
#             the address and undefined-behaviour sanitizers, and runs each for
#             FUZZ_SECONDS (make fuzz FUZZ_SECONDS=600). New inputs collect in
#             $(FUZZ_DIR)/corpus, anything found in $(FUZZ_DIR)/findings.
FUZZ_DIR      ?= build-fuzz
FUZZ_SECONDS  ?= 60
FUZZ_TARGETS   = member_file import ranking key_decoder
# The targets work in a directory of their own, so every path they get is whole.
FUZZ_RUN       = $(abspath $(FUZZ_DIR))
FUZZ_PACKAGES  = clang libclang-rt-dev cmake ninja-build pkg-config libncurses-dev \
                 libasound2-dev libgtest-dev libvterm-dev libbenchmark-dev

.PHONY: fuzz

fuzz:
	@sh tools/ensure-packages.sh $(FUZZ_PACKAGES)
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DVELOX_TESTS=ON -DVELOX_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) --target velox_fuzzers
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_RUN)/corpus/$$target $(FUZZ_RUN)/findings/$$target; \
	  echo "fuzz $$target for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_RUN)/tests/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_RUN)/findings/$$target/ \
	    $(FUZZ_RUN)/corpus/$$target $(CURDIR)/tests/fuzz/corpus/$$target \
	    >$(FUZZ_RUN)/fuzz-$$target.log 2>&1 \
	  || { tail -40 $(FUZZ_RUN)/fuzz-$$target.log; exit 1; }; \
	  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' \
	    $(FUZZ_RUN)/fuzz-$$target.log; \
	done
