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
