# Both targets set up a fresh Debian machine (run as root) before they build.
.PHONY: test run deps page native clean

test:
	bash scripts/test.sh

run:
	bash scripts/run.sh

deps:
	bash scripts/install-deps.sh

clean:
	rm -rf dist build
