# The two commands a newcomer needs:
#   make run   installs what is missing, builds and starts the converter
#   make test  installs what is missing, builds and runs every test
#   make bench the benchmark suite (see bench/suite.sh)
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test stress stress-address stress-thread mutation bench package clean fuzz fuzz-build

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

# The Debian package (cmake/Packaging.cmake): builds the two programs, their
# manual pages and changelogs, and leaves
# $(BUILD_DIR)/vaskconverter_<version>-<revision>_<arch>.deb. The build takes
# Debian's hardening flags from dpkg-buildflags (cmake/DebianBuildFlags.cmake).
# scripts/check-package.sh installs it into a fresh Debian 12 system and tries
# it there (root, minutes).
package: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target vaskconverter vaskconverter-cli vask_package_files
	cd $(BUILD_DIR) && cpack -G DEB

# The long stress runs (500 rounds of starting, pausing, stopping and
# destroying runs of tasks).
stress: build
	cd $(BUILD_DIR) && ctest --output-on-failure -L stress

# Sanitizer builds, each in a build folder of its own:
#   build-sanitize/  AddressSanitizer and UndefinedBehaviorSanitizer (undefined
#                    behaviour fails the test like a crash), leaks checked
#   build-thread/    ThreadSanitizer
# The media libraries stay mapped until the process ends
# (VASK_KEEP_LIBRARIES_MAPPED), so that a leak report has their symbols.
# Debian's hardening flags are left out there (_FORTIFY_SOURCE's checked
# functions would hide errors from the sanitizers).
# Suppressions (tests/sanitizers/) are for findings inside third-party
# libraries only, each with its reason.
FLAGS_sanitize = -fsanitize=address,undefined -fno-sanitize-recover=undefined
FLAGS_thread = -fsanitize=thread
SANITIZER_SUPP = $(CURDIR)/tests/sanitizers
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
    LSAN_OPTIONS=suppressions=$(SANITIZER_SUPP)/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(SANITIZER_SUPP)/ubsan.supp
THREAD_ENV = TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(SANITIZER_SUPP)/tsan.supp
# The encoder tests' stress rounds (starting, pausing, stopping and destroying
# runs of four tasks; the tests run 3 unless told otherwise).
ROUNDS ?= 500

.PHONY: configure-sanitize configure-thread test-sanitize test-thread
configure-sanitize configure-thread: configure-%: deps
	cmake -S . -B build-$* -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVASK_DEBIAN_FLAGS=OFF \
	    -DCMAKE_C_FLAGS="$(FLAGS_$*) -fno-omit-frame-pointer" \
	    -DCMAKE_CXX_FLAGS="$(FLAGS_$*) -fno-omit-frame-pointer -DVASK_KEEP_LIBRARIES_MAPPED" \
	    -DCMAKE_EXE_LINKER_FLAGS="$(FLAGS_$*)" \
	    -DCMAKE_SHARED_LINKER_FLAGS="$(FLAGS_$*)" \
	    -DCMAKE_MODULE_LINKER_FLAGS="$(FLAGS_$*)"

# Every test but the long stress runs and the Debian package (made from the
# ordinary build only), under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test-sanitize: configure-sanitize
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) -LE 'stress|mutation|packaging'

# The platform, logger and encoder component tests under ThreadSanitizer.
test-thread: configure-thread
	cmake --build build-thread -j $(JOBS) --target platform_tests media_tests encoder_tests
	cd build-thread/tests && $(THREAD_ENV) ./platform_tests && \
	    $(THREAD_ENV) ./media_tests --gtest_filter='LoggerTest.*:LogLevelTest.*' && \
	    $(THREAD_ENV) ./encoder_tests

# The encoder tests with ROUNDS rounds of stress under the sanitizers.
stress-address: configure-sanitize
	cmake --build build-sanitize -j $(JOBS) --target encoder_tests
	cd build-sanitize/tests && VASK_STRESS_ROUNDS=$(ROUNDS) $(SANITIZE_ENV) ./encoder_tests
stress-thread: configure-thread
	cmake --build build-thread -j $(JOBS) --target encoder_tests
	cd build-thread/tests && VASK_STRESS_ROUNDS=$(ROUNDS) $(THREAD_ENV) ./encoder_tests

# The libFuzzer targets of tests/fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/, each run FUZZ_SECONDS (default
# 30) from its committed seeds; what a run finds new goes to
# build-fuzz/corpus/<target>/, a crashing input to build-fuzz/findings/.
FUZZ_SECONDS ?= 30
FUZZ_TARGETS = format ini_file frame_rate_text profile_line profile_cipher preset option_values option_text partial_file_name duration_text side_subtitle
fuzz-build:
	@scripts/install-deps fuzz
	@if [ ! -f build-fuzz/build.ninja ]; then \
	    cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	        -DVASK_FUZZ=ON; \
	fi
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	@mkdir -p build-fuzz/findings
	@for target in $(FUZZ_TARGETS); do \
	    echo "== fuzz_$$target ($(FUZZ_SECONDS) s)"; \
	    mkdir -p build-fuzz/corpus/$$target; \
	    build-fuzz/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	        -artifact_prefix=build-fuzz/findings/$$target- \
	        build-fuzz/corpus/$$target tests/fuzz/corpus/$$target || exit 1; \
	done

# The benchmark suite against ffmpeg and the peer converter (minutes; not
# part of make test): bench/suite.sh, whose head lists its settings.
bench: configure
	BUILD_DIR=$(BUILD_DIR) bench/suite.sh

# The long mutation sweep (test label "mutation": 10 000 damaged copies of the
# fixtures, each converted to MP4, 3GP and AVI) by a command-line host built
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
mutation: configure-sanitize
	cmake --build build-sanitize -j $(JOBS) --target vaskconverter-cli
	cd build-sanitize && $(SANITIZE_ENV) ctest --output-on-failure -L mutation

clean:
	rm -rf $(BUILD_DIR)
