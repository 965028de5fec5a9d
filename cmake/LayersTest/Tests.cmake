# The layer check's own cases: each configures the small tree beside this file
# with other links and looks for the check's verdict.
function(vnt_layers_case name layers_case expected)
  add_test(NAME LayersCheck.${name}
           COMMAND ${CMAKE_COMMAND} -S ${VNT_ROOT}/cmake/LayersTest
                   -B ${CMAKE_BINARY_DIR}/layers-test/${layers_case} -DLAYERS_CASE=${layers_case})
  set_tests_properties(LayersCheck.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
endfunction()

vnt_layers_case(PassesATreeLinkingDownward sound "Generating done")
vnt_layers_case(PassesAListedLinkToTurn upward-listed "Generating done")
vnt_layers_case(RefusesALinkUpward upward
                "low \\(Shared/Portable/Low, portable base\\) links to stand \\(Platform/Stand, platform stand-ins\\)")
vnt_layers_case(RefusesAnInterfaceLinkUpward interface-upward
                "high \\(Platform/Stand, platform stand-ins\\) links to program_library \\(RootServer/Program, deliverables\\)")
vnt_layers_case(RefusesAListedLinkThatIsGone stale-entry
                "low>stand is listed as a link to turn but no longer links upward")
vnt_layers_case(RefusesASharedFolderWithoutRank unranked-shared-folder
                "the folder Shared/Elsewhere/ has no rank")
vnt_layers_case(RefusesALinkIntoAnotherDeliverable cross-deliverable
                "other_tool \\(Tools/Other\\) links to program_library \\(RootServer/Program\\) of the deliverable RootServer")
vnt_layers_case(PassesALinkToASharedLibrary shared-listed "Generating done")
vnt_layers_case(PassesATestLinkingAnotherDeliverable test-crossing "Generating done")
vnt_layers_case(RefusesASharedLibraryThatIsGone shared-gone
                "no_such_library is listed as a shared library but is no target")
