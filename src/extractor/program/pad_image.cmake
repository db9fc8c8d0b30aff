# Pads the extractor's image with zeros to exactly IMAGE_SIZE bytes; fails when
# the image is larger. Run as: cmake -DIMAGE=<file> -DIMAGE_SIZE=<bytes> -P pad_image.cmake
file(SIZE "${IMAGE}" size)
if(size GREATER IMAGE_SIZE)
  file(REMOVE "${IMAGE}")
  message(FATAL_ERROR "The extractor is ${size} bytes, more than the ${IMAGE_SIZE} the archive format reserves")
endif()
find_program(TRUNCATE_PROGRAM truncate REQUIRED)
execute_process(COMMAND ${TRUNCATE_PROGRAM} -s ${IMAGE_SIZE} "${IMAGE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not pad ${IMAGE}")
endif()
