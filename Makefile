# make run     - install what is missing, build the programs only, start Kelvane on the built-in simulated VEXA1
# make test    - install what is missing, build everything (tests, benchmarks), run every test
# make package - build everything and make the Debian package (build/kelvane_*.deb)
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# What `make run` needs: the programs, the driver library they load and Mvar.VXA (copied beside them).
PROGRAMS = kelvane kelvane-cli vexa-sim VexaLink32W

.PHONY: all deps configure build programs test run sim package clean format

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

run: programs
	@if [ -x $(BUILD)/bin/kelvane ]; then exec $(BUILD)/bin/kelvane; \
	else exec $(BUILD)/bin/vexa-sim --tcp 127.0.0.1:7531 --pty; fi

sim: configure
	cmake --build $(BUILD) -j $(JOBS) --target vexa-sim
	exec $(BUILD)/bin/vexa-sim --tcp 127.0.0.1:7531 --pty

package: build
	cmake --build $(BUILD) --target package

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
