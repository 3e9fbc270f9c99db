/**
 * When the program looks for updates by itself: once when the shell starts, then every four
 * hours.
 */
import type { UpdateController } from './updateController';

/** The time between two automatic checks. */
export const AUTO_CHECK_INTERVAL_MS = 14_400_000;

/**
 * Runs an automatic check now and then every four hours until the returned function is called.
 * The controller itself drops a check while one is running or an update is waiting.
 */
export function startUpdateSchedule(controller: Pick<UpdateController, 'check'>): () => void {
  void controller.check(false);
  const timer = setInterval(() => void controller.check(false), AUTO_CHECK_INTERVAL_MS);
  return () => clearInterval(timer);
}
