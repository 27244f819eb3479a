/* Marks the calendar engine's exported C functions. The engine is compiled with
 * hidden visibility, so only what carries ORLENTA_EXPORT leaves the library. */
#ifndef ORLENTA_ORLENTA_EXPORT_H_
#define ORLENTA_ORLENTA_EXPORT_H_

#if defined(ORLENTA_BUILDING)
#define ORLENTA_EXPORT __attribute__((visibility("default")))
#else
#define ORLENTA_EXPORT
#endif

#endif /* ORLENTA_ORLENTA_EXPORT_H_ */
