# Writes the site's service worker (sw.js.in) for the files it keeps: their
# lists, and a cache name from a hash of their content, so that any change to
# any of them names a new cache. FILES are those every visit fetches, DENSE the
# frames at twice the density, kept only where a screen uses them.
#   cmake -DSITE=dir -DFILES="a|b|..." -DDENSE="c|..." -DTEMPLATE=sw.js.in -DOUTPUT=sw.js -P service_worker.cmake
function(quoted_list out)
  set(list "")
  foreach(f IN LISTS ARGN)
    string(APPEND list "'${f}', ")
  endforeach()
  string(REGEX REPLACE ", $" "" list "${list}")
  set(${out} "${list}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" dense "${DENSE}")
set(hashes "")
foreach(f IN LISTS files dense)
  file(SHA256 "${SITE}/${f}" h)
  string(APPEND hashes "${f} ${h}\n")
endforeach()
string(SHA256 content "${hashes}")
string(SUBSTRING "${content}" 0 16 SITE_HASH)
# The page's address itself ('./') is kept too: it is what a reload asks for.
quoted_list(SITE_FILES ./ ${files})
quoted_list(DENSE_FILES ${dense})
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
