# The layers of the tree: every module takes the rank of the folder it lives
# in, and a target may link only to targets of its own rank or a lower one.
# vnt_check_layers(), called once every folder is added, stops the configure
# step (and so the build) at the first target that links upward. README.md of this
# folder ("Layers") explains the ranks.
#
# A folder's rank is that of the longest prefix below that matches it; a
# folder outside Shared/ that matches none is a deliverable, so new programs
# and services (RootServer/..., SiteLoader/, AdminTool/, Tools/...) need no
# entry here. A new folder directly under Shared/ must be given its rank.
set(VNT_LAYER_RANKS
  "Shared/Portable/=0"  # portable base
  "Platform/=1"         # platform stand-ins
  "Shared/Windows/=2"   # Windows-form services
  "Shared/Database/=3"  # database
  "Shared/Store/=4")    # stores
set(VNT_DELIVERABLE_RANK 5)
set(VNT_LAYER_NAMES "portable base" "platform stand-ins" "Windows-form services" "database" "stores"
    "deliverables")

# Deliverables apart: a target of one deliverable (the first folder below
# the root, Tools/<tool> for the small tools) links no library of another,
# unless the library is on this list of libraries that deliverables share.
# Tests, benchmarks and fuzz targets (VNT_TEST_CODE) and test support
# libraries (a name with the word "test", a folder named ...Testing) may link
# any, as they run the real parts.
set(VNT_SHARED_LIBRARIES
  # The web-reports server's database list, which the administration tool
  # fills at installation.
  webreports_remote_databases
  # The relevance evaluator of the web-reports server, which the relevance
  # tool runs by hand.
  webreports_relevance
  # The filling service's batches, client requests and queries, with which
  # the store fill tool makes a deployment as the service would.
  reportingest_batches reportingest_clientrequests reportingest_queries
  # The root server's fetches, which the gather forwarding service carries
  # out in a process of its own.
  rootserver_urlfetch rootserver_downloadtransfer rootserver_httpget rootserver_plugin
  # The root server's file sets, the full-site bundles that the site
  # publisher writes for the root servers that gather its sites.
  rootserver_filesets)

# The deliverable of a folder below VNT_ROOT (absolute path); empty for the
# shared layers.
function(vnt_deliverable folder out)
  file(RELATIVE_PATH relative "${VNT_ROOT}" "${folder}")
  set(deliverable "")
  if(NOT relative MATCHES "^(Shared|Platform)(/|$)")
    if(relative MATCHES "^(Tools/[^/]+)")
      set(deliverable "${CMAKE_MATCH_1}")
    elseif(relative MATCHES "^([^/]+)")
      set(deliverable "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${deliverable}" PARENT_SCOPE)
endfunction()

# Whether a target is test code, which may link any deliverable.
function(vnt_is_test_code target folder out)
  get_target_property(test ${target} VNT_TEST_CODE)
  if(test OR target MATCHES "(^|_)test(_|$)" OR folder MATCHES "Testing(/|$)")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Links that still point upward, as "target>linked target". Each is to be
# turned around; the check refuses any link not on this list, and an entry
# whose link is gone, so the list only shrinks.
set(VNT_LAYER_LINKS_TO_TURN)

# The rank of a folder below VNT_ROOT (absolute path), or an error for a
# folder under Shared/ that has none.
function(vnt_layer_rank folder out)
  file(RELATIVE_PATH relative "${VNT_ROOT}" "${folder}")
  set(relative "${relative}/")
  set(best_length -1)
  set(rank ${VNT_DELIVERABLE_RANK})
  foreach(entry ${VNT_LAYER_RANKS})
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 prefix)
    list(GET parts 1 prefix_rank)
    string(LENGTH "${prefix}" length)
    string(FIND "${relative}" "${prefix}" at)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best_length ${length})
      set(rank ${prefix_rank})
    endif()
  endforeach()
  if(best_length EQUAL -1 AND relative MATCHES "^Shared/")
    message(FATAL_ERROR "Layers: the folder ${relative} has no rank; give it one in cmake/Layers.cmake")
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Every target defined in a folder and its subfolders.
function(vnt_layer_targets folder out)
  get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    vnt_layer_targets("${subfolder}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets of this tree a target links to (imported targets and plain
# library names left out).
function(vnt_layer_links target out)
  set(links)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(items ${target} ${property})
    if(NOT items)
      continue()
    endif()
    foreach(item ${items})
      if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
        set(item "${CMAKE_MATCH_1}")
      endif()
      if(NOT TARGET "${item}")
        continue()
      endif()
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        set(item ${aliased})
      endif()
      get_target_property(imported ${item} IMPORTED)
      if(NOT imported)
        list(APPEND links ${item})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

function(vnt_check_layers)
  vnt_layer_targets("${VNT_ROOT}" targets)
  set(refused)
  set(seen_to_turn)
  foreach(target ${targets})
    get_target_property(folder ${target} SOURCE_DIR)
    vnt_layer_rank("${folder}" rank)
    vnt_layer_links(${target} links)
    foreach(linked ${links})
      get_target_property(linked_folder ${linked} SOURCE_DIR)
      vnt_layer_rank("${linked_folder}" linked_rank)
      if(linked_rank LESS_EQUAL rank)
        vnt_deliverable("${folder}" deliverable)
        vnt_deliverable("${linked_folder}" linked_deliverable)
        if(deliverable STREQUAL "" OR linked_deliverable STREQUAL "" OR deliverable STREQUAL linked_deliverable
           OR linked IN_LIST VNT_SHARED_LIBRARIES)
          continue()
        endif()
        vnt_is_test_code(${target} "${folder}" test_code)
        if(NOT test_code)
          file(RELATIVE_PATH from "${VNT_ROOT}" "${folder}")
          file(RELATIVE_PATH to "${VNT_ROOT}" "${linked_folder}")
          string(CONCAT line "  ${target} (${from}) links to ${linked} (${to}) of the deliverable "
                 "${linked_deliverable}: move what both use into a library of its own, listed in VNT_SHARED_LIBRARIES")
          list(APPEND refused "${line}")
        endif()
        continue()
      endif()
      if("${target}>${linked}" IN_LIST VNT_LAYER_LINKS_TO_TURN)
        list(APPEND seen_to_turn "${target}>${linked}")
        continue()
      endif()
      file(RELATIVE_PATH from "${VNT_ROOT}" "${folder}")
      file(RELATIVE_PATH to "${VNT_ROOT}" "${linked_folder}")
      list(GET VNT_LAYER_NAMES ${rank} from_name)
      list(GET VNT_LAYER_NAMES ${linked_rank} to_name)
      list(APPEND refused "  ${target} (${from}, ${from_name}) links to ${linked} (${to}, ${to_name})")
    endforeach()
  endforeach()
  foreach(library ${VNT_SHARED_LIBRARIES})
    if(NOT TARGET ${library})
      list(APPEND refused "  ${library} is listed as a shared library but is no target: remove it")
    endif()
  endforeach()
  foreach(entry ${VNT_LAYER_LINKS_TO_TURN})
    if(NOT entry IN_LIST seen_to_turn)
      list(APPEND refused "  ${entry} is listed as a link to turn but no longer links upward: remove it")
    endif()
  endforeach()
  if(refused)
    list(JOIN refused "\n" text)
    message(FATAL_ERROR "Layers: a target may link only to modules of its own rank or below, and a deliverable "
                        "only to its own libraries and the shared ones (cmake/README.md, \"Layers\"):\n${text}")
  endif()
endfunction()
