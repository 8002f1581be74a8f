# The programs the system delivers, in one list: what `make install` puts in bin, and what the
# command-line tests run. The tree builder `tulmeso` joins the list here as soon as its folder
# (tools/tulmeso) builds the target.
set(VANTARO_PROGRAMS vantaro vantset vantdb vantres vekodra backbin)
if(TARGET tulmeso)
  list(APPEND VANTARO_PROGRAMS tulmeso)
endif()
