# The two commands of the README.  Each does its own set-up on a fresh Debian machine.
JOBS ?= $(shell nproc)

.PHONY: demo check check-win32 deps build release sanitize test-release test-sanitize bench package \
        clean fuzz-build fuzz fuzz-brief

demo: deps release
	@scripts/demo.sh build/release/bin

check: deps test-release test-sanitize fuzz-brief

# The Win32 build (MinGW-w64) and the whole suite under Wine; installs what it needs itself.
check-win32:
	@JOBS=$(JOBS) scripts/check-win32.sh

deps:
	@scripts/install-deps.sh

release:
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

sanitize:
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)

test-release: release
	@scripts/with-test-services.sh ctest --preset release -j $(JOBS)

test-sanitize: sanitize
	@scripts/with-test-services.sh ctest --preset sanitize -j $(JOBS)

# Every fuzz target at once, each for FUZZ_SECONDS; `make check` runs each for a few seconds.
FUZZ_SECONDS ?= 600
FUZZ_BRIEF_SECONDS ?= 5

fuzz-build:
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

fuzz: deps fuzz-build
	@scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS)

fuzz-brief: fuzz-build
	@scripts/fuzz.sh build/fuzz $(FUZZ_BRIEF_SECONDS)

bench: deps release
	@scripts/bench.sh build/release

# The Debian package, from a release build of its own installed into /usr.
package: deps
	@cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DTROVE_BUILD_TESTS=OFF -DTROVE_BUILD_BENCH=OFF >/dev/null
	@cmake --build build/package -j $(JOBS)
	@cd build/package && cpack
	@ls build/package/*.deb

clean:
	rm -rf build

# The Windows zip: programs, libtrove.dll and its import library, headers, texmf.cnf and the
# manual pages as text (build/package-win32/metrix-trove-VERSION-win64.zip).
.PHONY: package-win32
package-win32:
	@JOBS=$(JOBS) scripts/package-win32.sh
