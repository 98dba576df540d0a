# make         builds the game (installing what the build needs) into build/velox.
# make play    builds it and starts it; make play ARGS="bob -s" passes arguments.
# make check   the loop to run after every change: builds the test build and
#              runs its unit, scenario and renderer tests (ctest -L), in
#              seconds.
# make test    the whole gate, its parts side by side on the machine's cores:
#              the test build with every test through ctest (the Windows
#              build's tests under wine, the package among them); the same
#              with every POSIX fallback forced on (in build-posix; the tests
#              of the sources and tools alone run once); everything built with
#              clang and its unit and scenario tests run; and the player's
#              Release build. Warnings are errors in every one of them. Each
#              part's output goes to its log, gate-PART.log in its folder;
#              the gate says which parts failed and shows what they printed.
# make bench   runs the benchmarks and prints their figures.
# make deb     builds the Debian package, build/velox_VERSION_ARCH.deb.
# make install installs the game (PREFIX=/usr/local: PREFIX/games/velox and
#              its manual page in section 6), as root.
# make windows cross-builds velox.exe for 64-bit Windows with mingw-w64 and
#              packs dist/velox-VERSION-win64.zip.
#
# tools/ensure-packages.sh checks each need (a command, a pkg-config module,
# a file) and installs its Debian package only when it is missing. The lists
# share needs (cmake and ninja are the game's and the Windows build's): each
# is given once, $(sort) leaves out the repeats.

BUILD_DIR  ?= build
TEST_DIR   ?= build-test
# The tests once more with the POSIX fallback of every Linux-only call.
POSIX_DIR  ?= build-posix
# Everything built once more with clang.
CLANG_DIR  ?= build-clang
# The player's Release build (-O3), with its warnings as errors.
RELEASE_DIR ?= build-release
WINDOWS_DIR ?= build-windows
PREFIX     ?= /usr/local
ARGS       ?=
# Extra options for the game's configuration, e.g. -DVELOX_STATIC_RUNTIME=OFF.
CMAKE_ARGS ?=

GAME_NEEDS = cmd:c++=g++ cmd:cmake=cmake cmd:ninja=ninja-build cmd:pkg-config=pkg-config \
             pc:alsa=libasound2-dev pc:tinfo=libncurses-dev
DEB_NEEDS  = cmd:dpkg-deb=dpkg cmd:dpkg-shlibdeps=dpkg-dev cmd:file=file
# The Windows build: mingw-w64's compilers (the posix flavour, for C++
# threads) and resource compiler, what draws the icon and what packs the zip.
WINDOWS_NEEDS = cmd:cmake=cmake cmd:ninja=ninja-build \
             cmd:x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64 \
             cmd:x86_64-w64-mingw32-gcc-posix=gcc-mingw-w64-x86-64 \
             cmd:x86_64-w64-mingw32-windres=binutils-mingw-w64-x86-64 \
             cmd:zip=zip cmd:groff=groff-base cmd:col=bsdextrautils cmd:python3=python3
# The window build (velox-window): SDL2 and its CMake files.
WINDOW_NEEDS = pc:sdl2=libsdl2-dev
# The Windows tests: GoogleTest's sources built for Windows, and wine.
WINE_TEST_NEEDS = $(WINDOWS_NEEDS) file:/usr/src/googletest/googletest/CMakeLists.txt=googletest \
             cmd:wine=wine file:/usr/lib/wine/wine64=wine64 cmd:unzip=unzip
TEST_NEEDS = $(GAME_NEEDS) pc:gtest=libgtest-dev pc:vterm=libvterm-dev \
             file:/usr/lib/*/faketime/libfaketime.so.1=libfaketime cmd:groff=groff-base \
             cmd:python3=python3 cmd:clang++=clang ?cmd:lintian=lintian \
             file:/usr/share/consolefonts/Uni2-VGA8.psf.gz=console-setup-linux \
             cmd:desktop-file-validate=desktop-file-utils cmd:appstreamcli=appstream \
             $(WINDOW_NEEDS) cmd:Xvfb=xvfb cmd:xdotool=xdotool cmd:xwd=x11-apps pc:x11=libx11-dev \
             ?cmd:sshfs=sshfs ?file:/usr/lib/openssh/sftp-server=openssh-sftp-server \
             $(WINE_TEST_NEEDS) \
             $(addprefix ?,$(DEB_NEEDS))

.PHONY: all build play check test bench deb install clean game-needs test-needs deb-needs \
        windows windows-needs gate-gcc gate-clang gate-posix gate-release gate-audio

all: build

game-needs:
	@sh tools/ensure-packages.sh $(GAME_NEEDS)

test-needs:
	@sh tools/ensure-packages.sh $(sort $(TEST_NEEDS))

deb-needs:
	@sh tools/ensure-packages.sh $(GAME_NEEDS) $(DEB_NEEDS)

windows-needs:
	@sh tools/ensure-packages.sh $(WINDOWS_NEEDS)

build: game-needs
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_DIR)

# The game's own exit codes (0, 1, 255 after Ctrl-C, a run-time error's
# number) are its answer to the player, not a failure of make.
play: build
	@./$(BUILD_DIR)/velox $(ARGS) || true

# The processors this make may use (taskset and cgroups included), for the
# tests that ctest runs side by side.
NPROC := $(shell nproc 2>/dev/null || echo 2)
CTEST  = ctest --output-on-failure -j$(NPROC)
TEST_CONFIG = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOX_TESTS=ON
# Configures a build folder only when it has never been: after that, ninja
# runs CMake again by itself whenever a CMakeLists.txt changes.
configure = test -f $(1)/build.ninja || cmake -S . -B $(1) $(2) >/dev/null

check: test-needs
	@$(call configure,$(TEST_DIR),$(TEST_CONFIG))
	@cmake --build $(TEST_DIR) --target velox_check_tests
	@cd $(TEST_DIR) && $(CTEST) -L '^(unit|scenario|render)$$'

# The gate's parts run side by side (-k: every part runs to its end); each
# one's output goes to its log, and what a failed part printed is shown with
# its name. The whole run has a temporary folder of its own, which must be
# empty at the end (tests/package/leaves_nothing_test.sh).
# The tests that hear the game or the speaker (named by AUDIO_TESTS) run
# last, once the parts are done: a note lasts as long as its program held
# it, and the parts' builds beside them would wake it late.
GATE_PARTS = gate-gcc gate-clang gate-posix gate-release
AUDIO_TESTS = 'Audio|RealSpeaker'
test: test-needs
	@sh tests/package/leaves_nothing_test.sh sh -c \
	  '$(MAKE) --no-print-directory -k -j$(words $(GATE_PARTS)) $(GATE_PARTS); parts=$$?; \
	   $(MAKE) --no-print-directory gate-audio && exit $$parts' \
	  || { echo "make test: FAILED (what is named above)"; exit 1; }
	@echo "make test: every part passed"

# $(call gate_part,NAME,FOLDER,COMMANDS): runs the commands with their output
# in FOLDER/gate-NAME.log; on a failure shows it, ninja's progress left out.
gate_part = @mkdir -p $(2); start=$$(date +%s); \
	if ( $(3) ) >$(2)/gate-$(1).log 2>&1; then \
	  echo "make test: $(1) passed ($$(( $$(date +%s) - start )) s)"; \
	else \
	  grep -v '^\[[0-9]*/[0-9]*\] ' $(2)/gate-$(1).log; \
	  echo "make test: $(1) FAILED (its whole output: $(2)/gate-$(1).log)"; exit 1; \
	fi

# The test build is the longest part: the other parts' builds run at a lower
# priority (nice), so that it is given the processors first; their tests
# run at the usual one.
NICE = nice -n 10
# The test build: every test, the Windows build's under wine among them.
gate-gcc:
	$(call gate_part,gcc,$(TEST_DIR),set -e; $(call configure,$(TEST_DIR),$(TEST_CONFIG)); \
	  cmake --build $(TEST_DIR); cd $(TEST_DIR); $(CTEST) -E $(AUDIO_TESTS))

# Every POSIX fallback forced on.
gate-posix:
	$(call gate_part,posix,$(POSIX_DIR),set -e; $(call configure,$(POSIX_DIR),$(TEST_CONFIG) \
	    -DVELOX_FORCE_POSIX_FALLBACKS=ON -DVELOX_WINDOWS_TESTS=OFF); \
	  $(NICE) cmake --build $(POSIX_DIR); cd $(POSIX_DIR); $(CTEST) -E $(AUDIO_TESTS))

# The audio tests of the test build and of the POSIX fallback one, alone.
gate-audio:
	$(call gate_part,audio,$(TEST_DIR),set -e; (cd $(TEST_DIR) && $(CTEST) -R $(AUDIO_TESTS)); \
	  cd $(POSIX_DIR) && $(CTEST) -R $(AUDIO_TESTS))

# Everything built with clang, and its unit and scenario tests.
gate-clang:
	$(call gate_part,clang,$(CLANG_DIR),set -e; $(call configure,$(CLANG_DIR),$(TEST_CONFIG) \
	    -DCMAKE_CXX_COMPILER=clang++ -DVELOX_WINDOWS_TESTS=OFF); \
	  $(NICE) cmake --build $(CLANG_DIR); cd $(CLANG_DIR); $(CTEST) -L '^(unit|scenario)$$')

# The game as make play builds it, warnings as errors.
gate-release:
	$(call gate_part,release,$(RELEASE_DIR),set -e; $(call configure,$(RELEASE_DIR), \
	    -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELOX_WERROR=ON); \
	  $(NICE) cmake --build $(RELEASE_DIR))

bench: test-needs
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOX_TESTS=ON >/dev/null
	@cmake --build $(TEST_DIR)
	@sh bench/run-all.sh $(TEST_DIR)

deb: deb-needs build
	@cd $(BUILD_DIR) && cpack -G DEB

install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

windows: windows-needs
	@cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
	@cmake --build $(WINDOWS_DIR) --target velox velox_zip
	@echo "$(WINDOWS_DIR)/velox.exe; the zip for Windows players is in dist/"

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) $(POSIX_DIR) $(CLANG_DIR) $(RELEASE_DIR) $(FUZZ_DIR) \
	  $(WINDOWS_DIR) dist

# make fuzz   builds the fuzz targets of tests/fuzz with clang's libFuzzer and
#             the address and undefined-behaviour sanitizers, and runs each for
#             FUZZ_SECONDS (make fuzz FUZZ_SECONDS=600). New inputs collect in
#             $(FUZZ_DIR)/corpus, anything found in $(FUZZ_DIR)/findings.
FUZZ_DIR      ?= build-fuzz
FUZZ_SECONDS  ?= 60
FUZZ_TARGETS   = member_file import ranking key_decoder
# The targets work in a directory of their own, so every path they get is whole.
FUZZ_RUN       = $(abspath $(FUZZ_DIR))
FUZZ_NEEDS     = $(TEST_NEEDS) cmd:clang++=clang \
                 file:/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a=libclang-rt-dev

.PHONY: fuzz

fuzz:
	@sh tools/ensure-packages.sh $(sort $(FUZZ_NEEDS))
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
