# make run  - install what is missing, build, start Kelvane on the built-in simulated VEXA1
# make test - install what is missing, build, run every test
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run sim clean format

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

run: build
	@if [ -x $(BUILD)/bin/kelvane ]; then exec $(BUILD)/bin/kelvane; \
	else exec $(BUILD)/bin/vexa-sim --tcp 127.0.0.1:7531 --pty; fi

sim: build
	exec $(BUILD)/bin/vexa-sim --tcp 127.0.0.1:7531 --pty

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
