# VELMORA front door. Everything the app needs is fixed at build time.
VELMORA_API_ORIGIN ?= http://127.0.0.1:8787
VELMORA_WEB_SANDBOX ?= on
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

export VELMORA_API_ORIGIN

.PHONY: all deps page host build run test bench fuzz clean install package

all: build

deps:
	@scripts/install-deps.sh

page: deps
	@node scripts/check-origin.mjs
	npm run --silent build

host: page
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WEB_SANDBOX=$(VELMORA_WEB_SANDBOX)
	cmake --build $(BUILD_DIR) -j$(JOBS)

build: host

# DESTDIR, when given, is put in front of PREFIX (staged installs, packaging).
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build
	cd $(BUILD_DIR) && cpack -G DEB

run: build
	scripts/run.sh $(BUILD_DIR)

test: build
	scripts/test.sh $(BUILD_DIR)

bench: build
	scripts/bench.sh $(BUILD_DIR)

# Fuzzes each host input decoder for FUZZ_SECONDS (default 60) per target.
fuzz: page
	scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) build-* dist
