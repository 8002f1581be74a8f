# The throwaway PostgreSQL server of the tests (scripts/pg-scratch): one test starts it in the
# build tree before the tests that need it, another stops it once they are done. A test binary
# declared with vantaro_add_test(... POSTGRES) requires it and finds its connection string in
# VANTARO_TEST_PG; its cases skip themselves when run without it.
set(VANTARO_PG_SCRATCH_DIR ${CMAKE_BINARY_DIR}/pg-scratch)
set(VANTARO_TEST_PG_CONNINFO "host=${VANTARO_PG_SCRATCH_DIR} user=vantaro dbname=postgres")

add_test(NAME pg.ScratchServerStarts
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-scratch start ${VANTARO_PG_SCRATCH_DIR})
set_tests_properties(pg.ScratchServerStarts PROPERTIES FIXTURES_SETUP pg_server TIMEOUT 120)
add_test(NAME pg.ScratchServerStops
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-scratch stop ${VANTARO_PG_SCRATCH_DIR})
set_tests_properties(pg.ScratchServerStops PROPERTIES FIXTURES_CLEANUP pg_server TIMEOUT 120)
