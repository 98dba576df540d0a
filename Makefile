# make         builds the game (installing what the build needs) into build/velox.
# make play    builds it and starts it; make play ARGS="bob -s" passes arguments.
# make test    builds with the tests and runs every test through ctest.
# make bench   runs the benchmarks and prints their figures.
# make deb     builds the Debian package, build/velox_VERSION_ARCH.deb.
# make install installs the game (PREFIX=/usr/local: PREFIX/games/velox and
#              its manual page in section 6), as root.
#
# tools/ensure-packages.sh checks each need (a command, a pkg-config module,
# a file) and installs its Debian package only when it is missing.

BUILD_DIR  ?= build
TEST_DIR   ?= build-test
PREFIX     ?= /usr/local
ARGS       ?=
# Extra options for the game's configuration, e.g. -DVELOX_STATIC_RUNTIME=OFF.
CMAKE_ARGS ?=

GAME_NEEDS = cmd:c++=g++ cmd:cmake=cmake cmd:ninja=ninja-build cmd:pkg-config=pkg-config \
             pc:alsa=libasound2-dev pc:tinfo=libncurses-dev
DEB_NEEDS  = cmd:dpkg-deb=dpkg cmd:dpkg-shlibdeps=dpkg-dev
TEST_NEEDS = $(GAME_NEEDS) pc:gtest=libgtest-dev pc:vterm=libvterm-dev \
             file:/usr/lib/*/faketime/libfaketime.so.1=libfaketime cmd:groff=groff-base \
             $(addprefix ?,$(DEB_NEEDS))

.PHONY: all build play test bench deb install clean game-needs test-needs deb-needs

all: build

game-needs:
	@sh tools/ensure-packages.sh $(GAME_NEEDS)

test-needs:
	@sh tools/ensure-packages.sh $(TEST_NEEDS)

deb-needs:
	@sh tools/ensure-packages.sh $(GAME_NEEDS) $(DEB_NEEDS)

build: game-needs
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_DIR)

# The game's own exit codes (0, 1, 255 after Ctrl-C, a run-time error's
# number) are its answer to the player, not a failure of make.
play: build
	@./$(BUILD_DIR)/velox $(ARGS) || true

test: test-needs
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOX_TESTS=ON >/dev/null
	@cmake --build $(TEST_DIR)
	@cd $(TEST_DIR) && ctest --output-on-failure -j4

bench: test-needs
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOX_TESTS=ON >/dev/null
	@cmake --build $(TEST_DIR)
	@sh bench/run-all.sh $(TEST_DIR)

deb: deb-needs build
	@cd $(BUILD_DIR) && cpack -G DEB

install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR)
