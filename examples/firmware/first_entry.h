/* The tables read from C: the first entry of table `table`, in cm. */
#ifndef FIRST_ENTRY_H
#define FIRST_ENTRY_H

#ifdef __cplusplus
extern "C" {
#endif
int FirstEntryCm(int table);
#ifdef __cplusplus
}
#endif

#endif
