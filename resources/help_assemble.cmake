# Builds a family's help file: its pages with the check-rule topics inserted before </body>.
# cmake -DPAGES=<family .hlp> -DFRAGMENT=<check topics> -DOUTPUT=<file> -P help_assemble.cmake
file(READ ${PAGES} pages)
file(READ ${FRAGMENT} fragment)
string(FIND "${pages}" "</body>" end REVERSE)
if(end EQUAL -1)
  set(assembled "${pages}\n${fragment}")
else()
  string(SUBSTRING "${pages}" 0 ${end} head)
  string(SUBSTRING "${pages}" ${end} -1 tail)
  set(assembled "${head}${fragment}${tail}")
endif()
file(WRITE ${OUTPUT} "${assembled}")
