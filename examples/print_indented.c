/*
 * print_indented: the smallest client of libKestXMLDrv. It finds the
 * version-2 record in the protocol database by its GUID, parses a UTF-8
 * file through it and prints the document indented.
 *
 *   cc print_indented.c $(pkg-config --cflags --libs kestxml) -o print_indented
 */
#include <stdio.h>
#include <stdlib.h>

#include "KestXMLDrv.h"
#include "uefilinux.h"

/* The whole file followed by zero bytes, or NULL when it cannot be read. */
static char *readFile(const char *path) {
  FILE *file = fopen(path, "rb");
  if (!file) return NULL;
  char *text = NULL;
  long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
  if (size >= 0 && fseek(file, 0, SEEK_SET) == 0 && (text = calloc((size_t)size + 4, 1)) &&
      fread(text, 1, (size_t)size, file) != (size_t)size) {
    free(text);
    text = NULL;
  }
  fclose(file);
  return text;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  /* A host registers the record once per process; this program is its own host. */
  if (kestXml2LinuxInit() != EFI_SUCCESS) {
    fprintf(stderr, "the protocol database refused the record\n");
    return 1;
  }
  const EFI_GUID guid = KEST_EFI_XML_PROTOCOL2_GUID;
  void *found = NULL;
  if (locateProtocolInDB(&guid, &found) != 0) {
    fprintf(stderr, "no version-2 record in the protocol database\n");
    return 1;
  }
  const KEST_EFI_XML_PROTOCOL2 *xml = found;

  char *text = readFile(argv[1]);
  if (!text) {
    perror(argv[1]);
    return 1;
  }
  XML_STRING document = {XML_ENC_UTF8, text};
  XML_NODE2 *root = NULL;
  XML_STRING *indented = NULL;
  EFI_STATUS status = xml->XMLParseDocv2(xml, &document, &root);
  if (status == EFI_SUCCESS) {
    status = xml->NodeToXMLv2wIndents_Comments(xml, root, XML_ENC_UTF8, &indented);
    xml->FreeXMLData2(xml, root);
  }
  free(text);
  if (status != EFI_SUCCESS) {
    fprintf(stderr, "%s: failed with status 0x%llX\n", argv[1], (unsigned long long)status);
    return 1;
  }
  if (indented->Data) fputs(indented->Data, stdout);
  xmlstringfree(indented);
  return 0;
}
