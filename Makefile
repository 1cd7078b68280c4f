# Two commands do all the set-up on a fresh Debian machine:
#   make run    builds Tavilo (Release) and starts it
#   make test   builds with AddressSanitizer + UndefinedBehaviorSanitizer, warnings as errors, and runs every test
.PHONY: run test build clean fuzz package package-check

RELEASE_DIR := build/release
TEST_DIR    := build/test
JOBS        ?= $(shell nproc)

run:
	@tools/ensure-packages.sh run
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVILO_BUILD_TESTS=OFF -DTAVILO_BUILD_BENCH=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: starting Tavilo under Xvfb for 3 seconds."; \
	  tools/with-xvfb.sh $(RELEASE_DIR)/tavilo --screenshot build/run-screenshot.png --quit-after 3 && \
	  echo "Screenshot of the prompter panel: $(CURDIR)/build/run-screenshot.png"; \
	else \
	  $(RELEASE_DIR)/tavilo; \
	fi

test:
	@tools/ensure-packages.sh test
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVILO_SANITIZE=ON -DTAVILO_WARNINGS_AS_ERRORS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ../../tools/with-xvfb.sh ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build

# Runs every fuzz target for FUZZ_SECONDS each (clang's libFuzzer with the sanitizers).
FUZZ_SECONDS ?= 600
fuzz:
	@tools/ensure-packages.sh fuzz
	tools/fuzz.sh $(FUZZ_SECONDS)

# The Debian package, build/tavilo_<version>_amd64.deb, from a Release build installed under /usr;
# its desktop entry and AppStream metadata are validated on the way.
PACKAGE_DIR := build/package
package:
	@tools/ensure-packages.sh package
	cmake -S . -B $(PACKAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DTAVILO_BUILD_TESTS=OFF -DTAVILO_BUILD_BENCH=OFF
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	desktop-file-validate resources/tavilo.desktop
	appstream-util validate-relax --nonet resources/app.tavilo.Tavilo.metainfo.xml
	cd $(PACKAGE_DIR) && cpack -G DEB
	cp $(PACKAGE_DIR)/tavilo_*_amd64.deb build/
	@ls build/tavilo_*_amd64.deb

# Installs that package into a fresh Debian 12 made with debootstrap and starts Tavilo there.
package-check: package
	@tools/ensure-packages.sh package-check
	tools/package-check.sh build/$$(cd build && ls tavilo_*_amd64.deb | tail -1)
