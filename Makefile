# Orvik: the set-up commands. Each installs what is missing first.

BUILD_DIR ?= build
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
		cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_ARGS); \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Runs the bundled example project headless for one frame.
RUN_PROJECT ?= examples/minimal
run: build
	@echo "== $(BUILD_DIR)/bin/orvik --path $(RUN_PROJECT) --quit"
	@$(BUILD_DIR)/bin/orvik --path $(RUN_PROJECT) --quit
	@echo "== exited with status 0"

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@set -e; for b in $(BUILD_DIR)/bench/*; do \
		[ -x "$$b" ] || continue; \
		echo "== $$b"; \
		"$$b" --benchmark_min_time=0.2; \
	done

fuzz: deps
	@if [ ! -f $(FUZZ_BUILD_DIR)/build.ninja ]; then \
		CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DORVIK_FUZZ=ON \
			-DORVIK_BUILD_TESTS=OFF -DORVIK_BUILD_BENCH=OFF; \
	fi
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS)
	@scripts/run-fuzz $(FUZZ_BUILD_DIR)/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_BUILD_DIR)
