# The folders the services write, below the installation root. vntservices
# makes them the service account's; each service's unit lets it write the top
# ones (the first part of each, for a nested one) and no other part of the
# system (Platform/ServiceControl); a purge of the package removes the top
# ones. Packaging/CMakeLists.txt and Platform/ServiceControl/CMakeLists.txt
# both read this file.
set(VNT_WRITABLE_FOLDERS
  var var/registry var/log var/lib var/run var/crash
  var/lib/ReportIngest var/lib/BadDocuments var/lib/SiteLoader
  var/lib/WebReports var/lib/WebReports/data var/lib/WebReports/private
  var/lib/WebReports/archive var/lib/WebReports/programs
  wwwrootvnt
  "VNT Relay" "VNT Relay/ReportIngestData" "VNT Relay/ReportIngestData/BufferDir"
  "VNT Server" "VNT Server/UploadManagerData" "VNT Server/UploadManagerData/BufferDir"
  "Mirror Server" ClientRegisterData
  PropServer SiteArchive SiteArchive/actionsite vantrelserver vantrelserver/vnconfig)
set(VNT_WRITABLE_TOP_FOLDER_LIST "")
foreach(folder IN LISTS VNT_WRITABLE_FOLDERS)
  if(NOT folder MATCHES "/")
    list(APPEND VNT_WRITABLE_TOP_FOLDER_LIST "${folder}")
  endif()
endforeach()
