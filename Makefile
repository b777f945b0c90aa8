# The two README commands (`make run`, `make test`) and the steps behind them.
SHELL := /bin/bash
BUILD := build
FUZZ_SECONDS ?= 600

.PHONY: deps build run test ui native fuzz bench clean

deps:
	scripts/install-deps

# The page first: the native build embeds ui/dist.
ui:
	cd ui && npm run build

native:
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD)

build: ui native

run: deps build
	scripts/start-editor

test: deps build
	scripts/run-tests

fuzz: deps
	scripts/run-fuzz $(FUZZ_SECONDS)

bench: deps build
	scripts/run-bench

clean:
	rm -rf $(BUILD) ui/dist
