# fennick-cli under valgrind memcheck on a few cases: a match, no match, a
# refused expression, spans from standard input, a listing, a long text, a
# group loop whose backtracking stack grows over many heap blocks and one
# whose start positions come from the sixteen-byte block scan; then every match with the statistics of a
# search that needs the memo, the why of a failed search and of a refused
# expression, and JSON per line. Any memory error or leak fails.
.PHONY: test-valgrind
# The release preset's build; another configured build dir may stand in.
VALGRIND_BUILD ?= build/release
VALGRIND_CLI = $(VALGRIND_BUILD)/app/cli/fennick-cli
VALGRIND_OUT = $(VALGRIND_BUILD)/valgrind
VALGRIND = valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes
# Enough passes of '(a)*' to grow the backtracking stack many times over,
# short enough for memcheck.
VALGRIND_LONG_TEXT_BYTES = 200000

# An unbalanced parenthesis cannot stand inside a make call.
VALGRIND_OPEN = (

# $(call valgrind_case,expected exit status,standard input,arguments)
define valgrind_case
	@status=0; $(VALGRIND) $(VALGRIND_CLI) $(3) <$(2) >$(VALGRIND_OUT)/out.txt 2>$(VALGRIND_OUT)/err.txt || status=$$?; \
	if [ $$status -ne $(1) ]; then \
	  echo "valgrind: fennick-cli $(3) <$(2): status $$status, expected $(1)" >&2; \
	  head -c 2000 $(VALGRIND_OUT)/out.txt; cat $(VALGRIND_OUT)/err.txt >&2; exit 1; \
	fi; echo "valgrind: fennick-cli $(3): clean"
endef

test-valgrind: deps
	cmake --preset release
	cmake --build $(VALGRIND_BUILD) --target fennick-cli
	@mkdir -p $(VALGRIND_OUT)
	@printf xaby >$(VALGRIND_OUT)/short.txt
	@head -c $(VALGRIND_LONG_TEXT_BYTES) /dev/zero | tr '\0' a >$(VALGRIND_OUT)/long.txt
	@{ head -c 77 /dev/zero | tr '\0' z; printf b; } >$(VALGRIND_OUT)/scan.txt
	$(call valgrind_case,0,/dev/null,'(a)|(b)' b)
	$(call valgrind_case,1,/dev/null,z abc)
	$(call valgrind_case,2,/dev/null,'$(VALGRIND_OPEN)' x)
	$(call valgrind_case,0,$(VALGRIND_OUT)/short.txt,--spans 'a(b)')
	$(call valgrind_case,0,/dev/null,--dump 'a(b|c)*d')
	$(call valgrind_case,0,$(VALGRIND_OUT)/long.txt,'(.*)a$$')
	$(call valgrind_case,0,$(VALGRIND_OUT)/long.txt,--spans '(a)*')
	$(call valgrind_case,0,$(VALGRIND_OUT)/scan.txt,'[a-x]+')
	$(call valgrind_case,2,/dev/null,--no-such-option)
	@{ head -c 3000 /dev/zero | tr '\0' a; printf 'b c'; } >$(VALGRIND_OUT)/memo.txt
	$(call valgrind_case,0,$(VALGRIND_OUT)/memo.txt,--all --stats '(a|aa)*c')
	$(call valgrind_case,1,$(VALGRIND_OUT)/short.txt,--why 'a(b|c)+d')
	$(call valgrind_case,2,/dev/null,--why '(a*)*' x)
	$(call valgrind_case,0,$(VALGRIND_OUT)/short.txt,--lines --all --json --why 'a|z')
TEST_STEPS += test-valgrind
