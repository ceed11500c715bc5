# fennick-cli under valgrind memcheck on a few cases, each a ctest test of the
# label "valgrind" (tests/app/CMakeLists.txt says which): a match, no match, a
# refused expression, spans from standard input, a listing, a long text, a
# group loop whose backtracking stack grows over many heap blocks and one
# whose start positions come from the sixteen-byte block scan; then every
# match with the statistics of a search that needs the memo, the why of a
# failed search and of a refused expression, and JSON per line. Any memory
# error or leak fails. The other test presets leave the label out.
.PHONY: test-valgrind
test-valgrind: deps
	cmake --preset release
	cmake --build --preset release --target fennick-cli
	ctest --preset valgrind -j2
TEST_STEPS += test-valgrind
