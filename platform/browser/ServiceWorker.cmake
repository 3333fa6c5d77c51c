# Writes the site's sw.js with a digest of the game's files in its cache name:
#   cmake -DSITE=dir -DTEMPLATE=sw.js.in -P ServiceWorker.cmake
set(all "")
foreach(f tavo.js tavo.wasm tavo.data index.html manifest.webmanifest)
  if(EXISTS "${SITE}/${f}")
    file(SHA256 "${SITE}/${f}" h)
    string(APPEND all "${h}")
  endif()
endforeach()
string(SHA256 digest "${all}")
string(SUBSTRING "${digest}" 0 16 TAVO_SITE_DIGEST)
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
