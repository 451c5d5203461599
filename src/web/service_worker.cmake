# Writes the site's service worker (sw.js.in) for the files it keeps: their
# list, and a cache name from a hash of their content, so that any change to
# any of them names a new cache.
#   cmake -DSITE=dir -DFILES="a|b|..." -DTEMPLATE=sw.js.in -DOUTPUT=sw.js -P service_worker.cmake
string(REPLACE "|" ";" files "${FILES}")
set(hashes "")
set(quoted "")
foreach(f IN LISTS files)
  file(SHA256 "${SITE}/${f}" h)
  string(APPEND hashes "${f} ${h}\n")
  string(APPEND quoted "'${f}', ")
endforeach()
string(SHA256 content "${hashes}")
string(SUBSTRING "${content}" 0 16 SITE_HASH)
# The page's address itself ('./') is kept too: it is what a reload asks for.
set(SITE_FILES "'./', ${quoted}")
string(REGEX REPLACE ", $" "" SITE_FILES "${SITE_FILES}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
