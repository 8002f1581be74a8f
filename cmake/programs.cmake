# The programs the system delivers, in one list: what `make install` puts in bin, and what the
# command-line tests run. The tree builder `tulmeso` (builder/) joins the list when its folder
# builds the target.
set(VANTARO_PROGRAMS vantaro vantset vantdb vantres vekodra backbin)
if(TARGET tulmeso)
  list(APPEND VANTARO_PROGRAMS tulmeso)
endif()
