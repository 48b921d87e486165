# The two commands a newcomer needs:
#   make run   installs what is missing, builds and starts the converter
#   make test  installs what is missing, builds and runs every test
#   make bench the benchmark suite (see bench/suite.sh)
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test stress stress-address stress-thread mutation bench package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	    cmake -S . -B $(BUILD_DIR) -G Ninja; \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "VaskConverter is a desktop program and needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)."; \
	    echo "Start it from a desktop session, or under Xvfb: xvfb-run make run"; \
	    exit 1; \
	fi
	$(BUILD_DIR)/bin/vaskconverter

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE 'stress|mutation'

# The Debian package (cmake/Packaging.cmake): builds the two programs and
# leaves $(BUILD_DIR)/vaskconverter_<version>_<arch>.deb. scripts/check-package.sh
# installs it into a fresh Debian 12 system and tries it there (root, minutes).
package: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target vaskconverter vaskconverter-cli
	cd $(BUILD_DIR) && cpack -G DEB

# The long stress runs (500 rounds of starting, pausing, stopping and
# destroying runs of tasks).
stress: build
	cd $(BUILD_DIR) && ctest --output-on-failure -L stress

# The encoder tests, stress rounds included (ROUNDS, default 500), under
# AddressSanitizer (make stress-address) or ThreadSanitizer (make stress-thread),
# each in a build folder of its own.
ROUNDS ?= 500
stress-address stress-thread: stress-%: deps
	cmake -S . -B build-$* -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_FLAGS="-fsanitize=$* -fno-omit-frame-pointer" \
	    -DCMAKE_CXX_FLAGS="-fsanitize=$* -fno-omit-frame-pointer -DVASK_KEEP_LIBRARIES_MAPPED" \
	    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$*" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=$*"
	cmake --build build-$* -j $(JOBS) --target encoder_tests
	cd build-$* && VASK_STRESS_ROUNDS=$(ROUNDS) TSAN_OPTIONS="suppressions=$(CURDIR)/tests/encoder/tsan.supp" \
	    ./tests/encoder_tests

# The benchmark suite against ffmpeg and the peer converter (minutes; not
# part of make test): bench/suite.sh, whose head lists its settings.
bench: configure
	BUILD_DIR=$(BUILD_DIR) bench/suite.sh

# The long mutation sweep (test label "mutation": 10 000 damaged copies of the
# fixtures, each converted to MP4, 3GP and AVI) by a command-line host built
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
SANITIZE_DIR ?= build-sanitize
mutation: deps
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then \
	    cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	        -DCMAKE_C_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer" \
	        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -DVASK_KEEP_LIBRARIES_MAPPED" \
	        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
	        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"; \
	fi
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target vaskconverter-cli
	cd $(SANITIZE_DIR) && ctest --output-on-failure -L mutation

clean:
	rm -rf $(BUILD_DIR)
