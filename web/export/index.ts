export { exportFileName } from './file-name';
