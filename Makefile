# The two commands a newcomer needs:
#   make run   installs what is missing, builds and starts the converter
#   make test  installs what is missing, builds and runs every test
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test clean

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
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
